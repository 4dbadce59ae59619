// scripted_console_test.cc - the scripted operator: actions at prompts, answers decided there, a standing answer
#include "tests/support/scripted_console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log/log.h"
#include "tests/support/log_fixture.h"

namespace {

// Puts prompts through Log() and checks which actions run, which answer each prompt gets and how
// much of the script is left. The answers come from three sources: lines queued beforehand, a line
// given by an action at its own prompt, and a standing answer once the queue is used up.
class ScriptedConsoleTest : public LogTest {};

TEST_F(ScriptedConsoleTest, ActionsRunAtTheirPromptsBeforeTheAnswer) {
    std::vector<std::string> done;
    console_.OnPrompt("Turn key OFF", [&] { done.push_back("key off"); });
    // "key" is also part of "Turn key OFF", so that prompt runs both actions, in the order they
    // were registered.
    console_.OnPrompt("key", [&] { done.push_back("any key prompt"); });
    console_.OnPrompt("Is MIL light ON?", [&] {
        done.push_back("looked at the MIL");
        console_.AnswerNow("n");
    });
    console_.Answer("");
    console_.Answer("y");
    console_.Answer("");
    // A line before the prompt does not make it match.
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Is MIL light ON? was asked before\n");
    EXPECT_EQ(Log(LOG_PROMPT, SCREEN_ON, LOGFILE_ON, PROMPT_ENTER, "Reconnect sensor\n"), 'Y');
    EXPECT_EQ(done, std::vector<std::string>{});
    EXPECT_EQ(Log(LOG_PROMPT, SCREEN_ON, LOGFILE_ON, PROMPT_ENTER, "Turn key OFF\n"), 'Y');
    EXPECT_EQ(done, (std::vector<std::string>{"key off", "any key prompt"}));
    EXPECT_EQ(Log(LOG_PROMPT, SCREEN_ON, LOGFILE_ON, PROMPT_YES_NO, "Is MIL light ON?"), 'N');
    EXPECT_EQ(done, (std::vector<std::string>{"key off", "any key prompt", "looked at the MIL"}));
    EXPECT_EQ(console_.AnswersLeft(), 1u);  // the action's answer came before the scripted "y"
}

TEST_F(ScriptedConsoleTest, AStandingAnswerFollowsTheScript) {
    gEndOfInputHandler = nullptr;
    console_.Answer("n");
    console_.AnswerAlways("y");
    EXPECT_EQ(Log(LOG_PROMPT, SCREEN_ON, LOGFILE_ON, PROMPT_YES_NO, "First?"), 'N');
    // Three rounds show that the standing answer is not used up the way the queued "n" is.
    for (int i = 0; i < 3; i++) EXPECT_EQ(Log(LOG_PROMPT, SCREEN_ON, LOGFILE_ON, PROMPT_YES_NO, "Again?"), 'Y');
    EXPECT_EQ(gInputClosed, 0);
}

}  // namespace
