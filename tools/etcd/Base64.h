// Base64 as etcd's JSON gateway carries keys and values (RFC 4648, with padding).
#pragma once

#include <string>

namespace etcd {

std::string Base64Encode(const std::string& bytes);
// False for text that is not base64.
bool Base64Decode(const std::string& text, std::string& bytes);

}  // namespace etcd
