// operator.h - runs without a person at the keyboard: every prompt answered from a file of rules
//
// A rule names a prompt (its question number, its whole text or the start of
// its text), the answer to give and, optionally, a command to run first: the
// action the operator would have done (turn the key, start the engine). The
// rule file is JSON; the README describes it. While rules are loaded, every
// answer kavel reads comes from them and none from the console.
#pragma once

#include <cstddef>
#include <string>

// Reads the rule file `path`. False, with the reason in `*error`, when it
// cannot be read or a rule is malformed; then no rules are active.
bool LoadOperatorRules(const char *path, std::string *error);
// Forgets the rules (tests): answers come from the console again.
void ClearOperatorRules();
bool OperatorRulesActive();

// Log: the text of the prompt that the next answer is read for.
void OperatorPrompt(const char *text);

// The answer to the current prompt from its rule, after running the rule's
// command, into `buf` (at most size - 1 characters). Returns its length.
// When no rule answers the prompt, its answer was not taken (the same prompt
// again at once, with the same answer), or its command failed, the end
// handler runs with the exit code and a message that names the prompt.
int OperatorAnswer(char *buf, size_t size);

// Exit codes of an unattended run that cannot go on.
constexpr int EXIT_NO_OPERATOR_RULE = 5;   // no rule answers a prompt, or its answer was not taken
constexpr int EXIT_OPERATOR_COMMAND = 6;   // a rule's command could not be run or failed

// Set by the run flow: ends the program with `code`, logging `message` (one
// line, without its line end) as a FAILURE. Null: OperatorAnswer returns -1.
extern void (*gOperatorEndHandler)(int code, const char *message);

// The folder in which the rules' commands run (where kavel was started);
// "" the current folder. Written by the command line.
constexpr size_t OPERATOR_FOLDER_SIZE = 4096;
extern char gOperatorCommandFolder[OPERATOR_FOLDER_SIZE];
