#pragma once

#include <QString>

// The maker's web service and web site: an http address ending with "/". It can be changed
// in the program's settings file ("Service/BaseUrl") without rebuilding.
QString ServiceBaseUrl();
