// The whole OS seam: only includes its four headers (streams, folder,
// errors, interrupts).
#pragma once

#include "sys_errors.h"
#include "sys_folder.h"
#include "sys_interrupt.h"
#include "sys_streams.h"
