#include "app/ConsoleLineWriter.h"

#include "core/String.h"
#include "core/TextBuffer.h"
#include "platform/AudioCapture.h"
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
    // The whole record: a zero byte inside the line would end the text early and the rest of
    // the line would be lost from the output. It is shown as "\0".
    const char* characters = line->GetText();
    const int length = line->GetLength() - 1;
    for (int i = 0; i < length; ++i) {
        if (characters[i] == '\0')
            text += "\\0";
        else
            text += characters[i];
    }
    text += "\n";
    DebugOutput::Write(text.c_str());
    // A run that captures its sound keeps each line with the moment of the sound it came at.
    if (AudioCapture* capture = AudioCapture::Get())
        capture->Mark(text.c_str());
}
