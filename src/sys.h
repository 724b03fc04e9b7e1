// The whole OS seam: only includes its three headers (streams, folder, errors).
#pragma once

#include "sys_errors.h"
#include "sys_folder.h"
#include "sys_streams.h"
