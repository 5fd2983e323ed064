// An HRESULT in words, for messages: "0x80070005 (Access is denied.)".
#pragma once

#include <string>

#include <orvane/platform/types.h>

std::string ResultText(HRESULT result);
