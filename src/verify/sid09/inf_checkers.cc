// inf_checkers.cc - the INF checker lookup over the groups' tables
#include "verify/sid09/inf_checkers.h"

#include <initializer_list>

InfChecker FindInfChecker(uint8_t inf) {
    for (const InfCheckerTable *table :
         {&kInfCheckersIpt, &kInfCheckersIdent, &kInfCheckersCounters, &kInfCheckersLifetime}) {
        for (size_t i = 0; i < table->Count; i++)
            if (table->Rows[i].Inf == inf) return table->Rows[i].Checker;
    }
    return nullptr;
}
