// inf_answer.cc - read one ECU's stored service $09 answer within its stored bytes
#include "verify/sid09/inf_answer.h"

#include "obd/store.h"

namespace {

const EcuResponse &Stored(int ecu) { return gstResponse[ecu]; }

}  // namespace

int InfAnswerSize(int ecu) { return Stored(ecu).Sid09Size; }

uint8_t InfAnswerInf(int ecu) { return Stored(ecu).Sid09Data[0]; }

uint8_t InfAnswerNodi(int ecu) { return Stored(ecu).Sid09Data[1]; }

int InfAnswerDataSize(int ecu) { return Stored(ecu).Sid09Size - 2; }

const uint8_t *InfAnswerData(int ecu) { return Stored(ecu).Sid09Data.data() + 2; }

int InfAnswerMessages(int ecu) { return Stored(ecu).Sid09Size / NON_CAN_MESSAGE_SIZE; }

int InfAnswerMessageCount(int ecu) {
    const int size = Stored(ecu).Sid09Size;
    if (size == 0) return 0;
    const int last = (size - 1) / NON_CAN_MESSAGE_SIZE * NON_CAN_MESSAGE_SIZE;
    return Stored(ecu).Sid09Data[static_cast<size_t>(last + 1)];
}

const uint8_t *InfAnswerMessageData(int ecu, int m) {
    return Stored(ecu).Sid09Data.data() + m * NON_CAN_MESSAGE_SIZE + 2;
}
