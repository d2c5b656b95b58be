// The scripts the web engine puts into pages (src/kit/web/scripts) are
// JavaScript, each one function expression that the kit calls with its
// values: checked with the engine's own JavaScript core, which needs no
// display.

#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <cstring>
#include <string>

#include "WebScripts.h"

namespace {

TEST(WebScripts, EachIsAFunctionTheEngineCanRead) {
    ASSERT_GT(std::size(kit::scripts::all), 0u);
    for (const auto& script : kit::scripts::all) {
        SCOPED_TRACE(script.file);
        JSCContext* context = jsc_context_new();
        JSCException* error = nullptr;
        const JSCCheckSyntaxResult syntax = jsc_context_check_syntax(
            context, script.source, static_cast<gssize>(std::strlen(script.source)), JSC_CHECK_SYNTAX_MODE_SCRIPT,
            script.file, 1, &error);
        EXPECT_EQ(syntax, JSC_CHECK_SYNTAX_RESULT_SUCCESS)
            << (error ? jsc_exception_report(error) : std::string("no report"));
        if (error) g_object_unref(error);
        // Evaluated, the script is a function (nothing of it runs yet).
        JSCValue* value = jsc_context_evaluate_with_source_uri(context, script.source, -1, script.file, 1);
        EXPECT_TRUE(value && jsc_value_is_function(value));
        if (value) g_object_unref(value);
        g_object_unref(context);
    }
}

}  // namespace
