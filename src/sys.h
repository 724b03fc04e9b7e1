// The whole OS seam: only includes its headers (streams, folder, the OS's words), for callers of all three.
#pragma once

#include "sys_folder.h"
#include "sys_result.h"
#include "sys_streams.h"
#include "sys_words.h"
