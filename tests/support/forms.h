// The forms of a hot loop in its test: each that this build and CPU run, by
// name, so that a failure says which form drew what.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "framework/forms.h"

namespace formtest {

// check(form.run) for every form that runs here, the reference too; stops at
// the first fatal failure.
template <class Fn, class Check>
void ForEachForm(framework::Forms<Fn> forms, Check check) {
  for (const framework::Form<Fn>& form : forms) {
    if (!framework::Runs(form.tier)) continue;
    SCOPED_TRACE(std::string("form \"") + form.name + "\" (" + framework::TierName(form.tier) + ")");
    check(form.run);
    if (testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace formtest
