// markup.h - log text made safe for XML and HTML
#pragma once

#include <string>

// `text` as XML and HTML character data or an attribute value: & < > " '
// as entities, a control character (tab and line end aside) as the text
// "\xNN", and bytes that are not UTF-8 as U+FFFD, so that no text of a log
// can become markup or make the file unreadable.
std::string Markup(const std::string &text);
