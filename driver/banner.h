/*
 * Declares the banner and the usage text that the driver prints.
 */
#pragma once
#include "console/console.h"

namespace brv {

void print_banner(Console& console);
void print_usage(Console& console);

}  // namespace brv
