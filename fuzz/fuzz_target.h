#pragma once
// The entry point every fuzz target defines. Built with libFuzzer it is driven by the fuzzer;
// otherwise replay_main.cpp runs it over files, so the same code replays the corpus in the tests.

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
