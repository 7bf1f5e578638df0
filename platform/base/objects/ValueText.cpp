/*
 * Turns script values into text and text back into values. ValueText is the common printer: it
 * chooses by type, calls itself for array elements and sends strings through Quoted. HostTextForm
 * uses it for everything but strings and values of no type. HostParseText goes the other way and
 * lets the value's present type decide how the text is read.
 */
#include "platform/base/objects/ValueText.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/base/objects/PepDispatch.h"
#include "platform/base/objects/RIOObject.h"
#include "platform/base/objects/ROCParam.h"

namespace {

// Reads up to the first zero byte, so the text must be non-null and zero-terminated.
std::string Quoted(const char* text) {
    std::string out = "\"";
    // Bytes are read as unsigned so that those from 0x80 up pass the range test and print as two
    // hex digits. A two-byte UTF-8 letter C3 A9 becomes \xC3\xA9.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        switch (*p) {
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default:
            if (*p < 0x20 || *p >= 0x7F) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%02X", *p);
                out += escaped;
            } else {
                out += static_cast<char>(*p);
            }
        }
    }
    return out + "\"";
}

}  // namespace

std::string ValueText(const ROCParam* value) {
    if (!value) return "null";
    char number[64];
    switch (value->Type()) {
    case ROC_INT:
        std::snprintf(number, sizeof number, "%lld", static_cast<long long>(value->Long()));
        return number;
    case ROC_FLOAT:
    case ROC_DOUBLE:
        // %g keeps six significant digits, so 1234567.0 prints as 1.23457e+06.
        std::snprintf(number, sizeof number, "%g", value->Double());
        return number;
    case ROC_BOOL:
        return value->Bool() ? "true" : "false";
    case ROC_STRING:
        return Quoted(value->String());
    case ROC_ARRAY: {
        std::string out = "[";
        for (uint32_t i = 0; i < value->ElementCount(); ++i) {
            if (i) out += ", ";
            out += ValueText(value->Element(i));
        }
        return out + "]";
    }
    case ROC_OBJECT: {
        RIOObject* object = value->Object();
        // A wrapper made with a null object is still an object of its class.
        if (!value->Dispatch() && !object) return "null";
        // The class name comes from the value's own wrapper, else from a wrapper found for the
        // object, else from the object itself. The last two cases need a non-null object, which
        // the test above ensures.
        std::string name;
        if (value->Dispatch()) {
            name = value->Dispatch()->ClassName();
        } else if (PepDispatch* wrapper = Dispatcher(object)) {
            name = wrapper->ClassName();
        } else {
            const char* className = object->GetTempDispatchName();
            name = className ? className : object->GetTypeName();
        }
        // An object with a text of its own shows it beside its class.
        // Through a wrapper only the object it still holds (null once gone).
        if (value->Dispatch()) object = value->Dispatch()->GetObject();
        std::string text;
        if (object && object->PrintText(text)) return "<" + name + " " + Quoted(text.c_str()) + ">";
        return "<" + name + ">";
    }
    case ROC_EXCEPTION: {
        std::string out = std::string("error: ") + value->ExceptionKind();
        for (const std::string& arg : value->ExceptionArgs()) out += " " + arg;
        return out;
    }
    default:
        return "null";
    }
}

std::string HostTextForm(const ROCParam& value) {
    switch (value.Type()) {
    case ROC_NONE:
        return "";
    case ROC_STRING:
        return value.String();
    default:
        return ValueText(&value);
    }
}

bool HostParseText(ROCParam& value, const char* text) {
    if (!text) text = "";
    switch (value.Type()) {
    case ROC_INT:
        // Reading stops at the first character that is not part of the number: "12abc" gives 12,
        // and "abc" or an empty text gives 0.
        value.SetInt(std::strtoll(text, nullptr, 10));
        return true;
    case ROC_BOOL:
        // Only the exact word "true" is matched. "false" needs no test of its own, because it
        // reads as the number 0; "2" gives true.
        value.SetBool(std::strcmp(text, "true") == 0 || std::strtoll(text, nullptr, 10) != 0);
        return true;
    case ROC_FLOAT:
        value.SetFloat(std::strtof(text, nullptr));
        return true;
    case ROC_DOUBLE:
        value.SetDouble(std::strtod(text, nullptr));
        return true;
    case ROC_NONE:
    case ROC_STRING:
        value.SetStr(text);
        return true;
    default:
        return false;
    }
}
