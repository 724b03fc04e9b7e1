// The whole OS seam: only includes its three headers (streams, folder, the OS's words).
#pragma once

#include "sys_folder.h"
#include "sys_streams.h"
#include "sys_words.h"
