#pragma once

#include <memory>
#include <string>

class CImage;
class CVmManager;

// A RAW read of a Fujifilm file through the raw-read helper program.
int ReadThroughHelper(const std::shared_ptr<CVmManager>& manager, CImage* image, const std::string& path);
