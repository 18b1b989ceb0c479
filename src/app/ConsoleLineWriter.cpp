#include "app/ConsoleLineWriter.h"

#include "core/String.h"
#include "core/TextBuffer.h"
#include "platform/DebugOutput.h"

void ConsoleLineWriter::Call1(const void* value, MetaClassDescription* /*type*/) {
    const auto* line = static_cast<const TextBuffer::Line*>(value);
    if (line == nullptr || line->GetLevel() > mMaxLevel)
        return;
    String text;
    const char* channel = line->GetChannel();
    if (channel != nullptr && channel[0] != '\0') {
        text += "[";
        text += channel;
        text += "] ";
    }
    text += line->GetText();
    text += "\n";
    DebugOutput::Write(text.c_str());
}
