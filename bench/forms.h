// One benchmark per form of a hot loop, named loop/form, for every form that
// this build and CPU run.
#pragma once
#include <benchmark/benchmark.h>

#include <string>

#include "framework/forms.h"

namespace formbench {

// Registers body(state, form.run) for each form; call it from a static's
// initializer so that the benchmarks exist before main runs.
template <class Fn, class Body>
bool RegisterForms(const char* loop, framework::Forms<Fn> forms, Body body) {
  for (const framework::Form<Fn>& form : forms) {
    if (!framework::Runs(form.tier)) continue;
    Fn* const run = form.run;
    benchmark::RegisterBenchmark((std::string(loop) + "/" + form.name).c_str(),
                                 [run, body](benchmark::State& state) { body(state, run); })
        ->Unit(benchmark::kMicrosecond);
  }
  return true;
}

}  // namespace formbench
