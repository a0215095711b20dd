#pragma once

namespace brv {

// What a directory walk does after the entry it handed over: goes on, or
// stops there.
enum class WalkStep { next, stop };

}  // namespace brv
