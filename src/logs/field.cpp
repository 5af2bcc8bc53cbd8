/*
 * Maps a decoded row key to its Field by switching on the key's length, and for some lengths one
 * character, to reach a single candidate, then comparing the whole key once against kFieldKeys.
 * Any key that fails that comparison, or has a length no field has, gives Field::None.
 */
#include "logs/field.h"

namespace tavro::logs {

Field field_of(std::string_view k) {
    // is() confirms the one candidate the switch picked, so any other key of the same length and
    // letters, such as "ab" for Id, still comes out as None.
    auto is = [&k](Field f) { return k == kFieldKeys[index_of(f)] ? f : Field::None; };
    switch (k.size()) {
        case 2:
            return is(Field::Id);
        case 5:
            return is(Field::Level);
        case 6:
            switch (k[1]) {
                case 'o':
                    // "nodeId" and "source" both have 'o' second, so the first letter decides
                    // between them.
                    return k[0] == 'n' ? is(Field::NodeId) : is(Field::Source);
                case 'p':
                    return is(Field::SpanId);
                default:
                    return is(Field::Stream);
            }
        case 7:
            switch (k[0]) {
                case 'm':
                    return is(Field::Message);
                case 'p':
                    return is(Field::Process);
                default:
                    return is(Field::TraceId);
            }
        case 8:
            return k[0] == 'i' ? is(Field::Instance) : is(Field::TsOrigin);
        case 9:
            return k[1] == 'o' ? is(Field::Component) : is(Field::CreatedAt);
        case 10:
            switch (k[0]) {
                case 'a':
                    return is(Field::Attributes);
                case 'r':
                    return is(Field::ResourceId);
                default:
                    return is(Field::TsObserved);
            }
        case 14:
            return is(Field::SeverityNumber);
        default:
            return Field::None;
    }
}

}  // namespace tavro::logs
