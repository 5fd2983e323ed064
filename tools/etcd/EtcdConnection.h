// How to reach an etcd cluster: its client URLs, TLS files, and the user to authenticate as.
#pragma once

#include <string>
#include <vector>

namespace etcd {

struct SEtcdConnection {
  std::vector<std::string> endpoints;  // "http://127.0.0.1:2379", "https://etcd1:2379"
  std::string caCert;                  // PEM file of the CA that signed the members' certificates
  std::string cert;                    // PEM file of this client's certificate (mutual TLS)
  std::string key;                     // its private key
  std::string user;                    // "" when the cluster's authentication is off
  std::string password;
};

// "URL[,URL...]" into endpoints; false with a problem for an empty list or a URL that is
// not http:// or https://.
bool ParseEndpoints(const std::string& text, std::vector<std::string>& endpoints,
                    std::string& problem);

}  // namespace etcd
