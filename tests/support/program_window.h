// Tests and benchmarks that need the program's device: a plain window made by CreateWindowExA
// and the swap-chain description the program asks for.
#pragma once

#include <windows.h>

#include "render/swap_chain_desc.h"
#include "tests/support/test_window.h"

namespace testsupport {

// The program's own swap-chain description.
using ::programSwapChainDesc;

}  // namespace testsupport
