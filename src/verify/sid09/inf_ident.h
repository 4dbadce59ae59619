// inf_ident.h - the service $09 checkers of the ECU name and the identification INFs
//
// Each reads one ECU's latest service $09 answer in gstResponse (see
// inf_answer.h), logs what it finds (screen and log file, no prompt) and
// returns PASS or FAIL. The rules that start with a model year are WARNINGs
// before it and FAILUREs from it. The checkers are rows of kInfCheckersIdent.
#pragma once

#include <cstdint>

constexpr int ECU_NAME_SIZE = 20;  // acronym (bytes 0 to 3), '-', text name (bytes 5 to 19)

// INF $0A: the ECU name's form, characters, padding, and whether its acronym
// and text name are an approved pair with the same instance digit.
int VerifyEcuName(int ecuIndex);

// INF $0A, after VerifyEcuName: a FAILURE for every ECU of a lower index
// whose stored INF $0A answer is the same, letters of either case alike.
// PASS, or FAIL when a duplicate was found.
int CheckDuplicateEcuNames(int ecuIndex);

// INF $0D (ESN) and $0F (EROTAN), named by the stored INF: 17 bytes, leading
// zero padding, then digits and capitals other than I, O and Q.
int VerifyInfIdentifier(int ecuIndex);

// INF $10: the protocol identification (one byte).
int VerifyInf10(int ecuIndex);
// INF $11: the WWH-OBD GTR number (eleven bytes, ten shown).
int VerifyInf11(int ecuIndex);
// INF $13: the test group or engine family number and its year character.
int VerifyInf13(int ecuIndex);
// INF $14: the evaporative system distance; $0000 or $FFFF in Test 5.17,
// anything but $FFFF in Test 11.7.
int VerifyInf14(int ecuIndex);
