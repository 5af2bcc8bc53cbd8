#include "logs/field.h"

namespace tavro::logs {

Field field_of(std::string_view k) {
    auto is = [&k](Field f) { return k == kFieldKeys[f] ? f : kFieldCount; };
    switch (k.size()) {
        case 2:
            return is(kId);
        case 5:
            return is(kLevel);
        case 6:
            switch (k[1]) {
                case 'o':
                    return k[0] == 'n' ? is(kNodeId) : is(kSource);
                case 'p':
                    return is(kSpanId);
                default:
                    return is(kStream);
            }
        case 7:
            switch (k[0]) {
                case 'm':
                    return is(kMessage);
                case 'p':
                    return is(kProcess);
                default:
                    return is(kTraceId);
            }
        case 8:
            return k[0] == 'i' ? is(kInstance) : is(kTsOrigin);
        case 9:
            return k[1] == 'o' ? is(kComponent) : is(kCreatedAt);
        case 10:
            switch (k[0]) {
                case 'a':
                    return is(kAttributes);
                case 'r':
                    return is(kResourceId);
                default:
                    return is(kTsObserved);
            }
        case 14:
            return is(kSeverityNumber);
        default:
            return kFieldCount;
    }
}

}  // namespace tavro::logs
