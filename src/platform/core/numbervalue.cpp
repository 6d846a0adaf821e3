/*
 * Tells number types from all others by their QMetaType id, and isNumber applies that test to a
 * value's type.
 */
#include "platform/core/numbervalue.h"

namespace numbervalue
{

bool isNumberType(int typeId)
{
    switch (typeId) {
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    // Bool, char, string and every other type fall through to here.
    default:
        return false;
    }
}

bool isNumber(const QVariant &value)
{
    return isNumberType(value.typeId());
}

} // namespace numbervalue
