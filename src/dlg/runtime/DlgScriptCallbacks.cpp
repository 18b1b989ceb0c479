#include "dlg/runtime/DlgScriptCallbacks.h"

#include "dlg/data/Dlg.h"
#include "dlg/runtime/DlgRunServices.h"

#include <cstdio>
#include <string>

namespace {

void AppendQuoted(String& out, const String& text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            // Three digits, so a digit that follows cannot join the escape.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\%03u", byte);
            out += escape;
        } else {
            out += c;
        }
    }
}

} // namespace

DlgScriptCallbacks& DlgScriptCallbacks::Get() {
    static DlgScriptCallbacks callbacks;
    return callbacks;
}

String DlgScriptCallbacks::MakeNodeCallbackText(const String& function, const Handle<Dlg>& dlg, const DlgObjID& node,
                                                int instanceID, int count) {
    String text = function;
    text += "(\"";
    AppendQuoted(text, dlg.GetObjectName());
    text += "\", \"dlg_id: ";
    text += std::to_string(node.mID.GetCRC()).c_str();
    text += "\", ";
    text += std::to_string(instanceID).c_str();
    text += ", ";
    text += std::to_string(count).c_str();
    text += ");";
    return text;
}

void DlgScriptCallbacks::Call(const std::map<int, String>& table, int nodeType, const Handle<Dlg>& dlg,
                              const DlgObjID& node, int instanceID, int count) {
    // Copies: a called script may set callbacks.
    String functions[2];
    int found = 0;
    for (const int key : {nodeType, kAllNodeTypes}) {
        const auto it = table.find(key);
        if (it != table.end())
            functions[found++] = it->second;
    }
    for (int i = 0; i < found; ++i)
        DlgExecuteScript(MakeNodeCallbackText(functions[i], dlg, node, instanceID, count));
}

void DlgScriptCallbacks::CallNodeBegin(int nodeType, const Handle<Dlg>& dlg, const DlgObjID& node, int instanceID,
                                       int count) {
    Call(mNodeBegin, nodeType, dlg, node, instanceID, count);
}

void DlgScriptCallbacks::CallNodeEnd(int nodeType, const Handle<Dlg>& dlg, const DlgObjID& node, int instanceID,
                                     int count) {
    Call(mNodeEnd, nodeType, dlg, node, instanceID, count);
}

void DlgScriptCallbacks::ClearAll() {
    mDialogBegin.Clear();
    mDialogEnd.Clear();
    mChoicesAvailable.Clear();
    mChoicesChanged.Clear();
    mNodeBegin.clear();
    mNodeEnd.clear();
}
