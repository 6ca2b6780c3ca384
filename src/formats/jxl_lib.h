#pragma once
// Owners of libjxl's handles (its own C++ wrappers) and the worker threads both directions use.

#include <jxl/decode.h>
#include <jxl/decode_cxx.h>
#include <jxl/encode.h>
#include <jxl/encode_cxx.h>
#include <jxl/thread_parallel_runner.h>
#include <jxl/thread_parallel_runner_cxx.h>

namespace luma::jxllib {

// A pool of worker threads, one per processor; null when it could not be started (the coder
// then runs on the calling thread).
inline JxlThreadParallelRunnerPtr MakeRunner() {
    return JxlThreadParallelRunnerMake(nullptr, JxlThreadParallelRunnerDefaultNumWorkerThreads());
}

}  // namespace luma::jxllib
