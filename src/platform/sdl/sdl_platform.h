#pragma once
#include <memory>
#include <string>

class Platform;
// The window backend; null (and why) when no window can be opened.
std::unique_ptr<Platform> makeSdlPlatform(std::string& why);
