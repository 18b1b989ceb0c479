// The authoring tools of a line: the stage-direction check and the export row.
#include "dialog/DialogLine.h"

#include "dialog/DialogResource.h"
#include "dialog/DialogStageDirections.h"
#include "language/ActorAgentMapper.h"
#include "language/LanguageNames.h"
#include "resources/FileSysBase.h"

#include <string>

namespace {

const char* const kRemarkOpen = "[";
const char* const kRemarkClose = "]";

void AppendJoined(String& column, const String& open, const String& item, const String& close) {
    if (!column.empty())
        column += ", ";
    column += open;
    column += item;
    column += close;
}

} // namespace

bool DialogLine::CheckActingCommands(String& report) {
    String text = mLangResProxy.GetText(false);
    const bool refresh = text.empty();
    if (refresh)
        text = mLangResProxy.GetText(true);
    const String speaker = mLangResProxy.GetPrefix(refresh);
    DCArray<String> directions;
    CollectDelimitedText(text, directions, LanguageNames::kDirectiveOpen.data(), LanguageNames::kDirectiveClose.data());
    report = "The following acting commands failed to parse:\n";
    report += String(std::string(53, '-'));
    report += "\n";
    ActingCommandSequence::Context context;
    bool failed = false;
    for (const String& direction : directions) {
        if (context.Parse(direction, speaker))
            continue;
        failed = true;
        report += "- ";
        report += direction;
        report += "\n";
    }
    if (!failed)
        report.clear();
    return !failed;
}

void DialogLine::BuildExportRow(String& row, int number, int width, const DialogLineExportOptions* options) {
    using ActingCommandSequence::Context;
    row.clear();
    String text = mLangResProxy.GetText(true);
    const String speaker = mLangResProxy.GetPrefix(false);
    String remarksColumn;
    String actingColumn;
    String lookingColumn;
    bool voiceExists = false;
    if (options != nullptr) {
        if (options->bOnlyKnownActors && !ActorAgentMapper::GameIsActor(speaker))
            return;
        if (options->bCheckVoice) {
            const String base(mLangResProxy.mLangID);
            voiceExists = Handle<SoundData>(base + ".vox").GetObject() != nullptr;
            FileSysBase* files = FileSysBase::Get();
            if (!voiceExists && files != nullptr)
                voiceExists = files->FileExists(base + ".wav");
        }
        DCArray<String> remarks;
        CollectDelimitedText(text, remarks, kRemarkOpen, kRemarkClose);
        if (options->bListRemarks) {
            for (const String& remark : remarks)
                AppendJoined(remarksColumn, kRemarkOpen, remark, kRemarkClose);
        }
        if (options->bRemoveRemarks) {
            String kept;
            RemoveDelimitedSpans(kept, text, kRemarkOpen, kRemarkClose);
            text = kept;
        }
        const char* open = LanguageNames::kDirectiveOpen.data();
        const char* close = LanguageNames::kDirectiveClose.data();
        DCArray<String> directions;
        DCArray<Range> spans;
        CollectDelimitedText(text, directions, open, close, &spans);
        DCArray<Range> marked;
        for (int i = 0; i < directions.GetSize(); ++i) {
            const Context context(directions[i], speaker);
            bool remove = false;
            if (context.mTarget == Context::eActing) {
                if (options->bListActing)
                    AppendJoined(actingColumn, open, directions[i], close);
                remove = options->bRemoveActing;
            } else if (context.mTarget == Context::eLooking) {
                if (options->bListLooking)
                    AppendJoined(lookingColumn, open, directions[i], close);
                remove = options->bRemoveLooking;
            } else if (context.mKind == Context::eStop) {
                remove = options->bRemoveActing && options->bRemoveLooking;
            }
            if (remove)
                marked.AppendElement(spans[i]);
        }
        String kept;
        RemoveSpans(kept, text, marked);
        text = kept;
    }
    std::string padded = std::to_string(number);
    if (width > 0 && padded.size() < static_cast<std::size_t>(width))
        padded.insert(0, static_cast<std::size_t>(width) - padded.size(), '0');
    row += String(mLangResProxy.mLangID);
    row += "\t";
    row += mpResource != nullptr ? mpResource->mName : String();
    row += "\t";
    row += speaker;
    row += "\t";
    row += text;
    row += "\t";
    row += String(padded);
    row += "\t";
    row += mLangResProxy.GetShared() ? "true" : "false";
    if (options == nullptr)
        return;
    if (options->bListRemarks)
        row += "\t" + remarksColumn;
    if (options->bListActing)
        row += "\t" + actingColumn;
    if (options->bListLooking)
        row += "\t" + lookingColumn;
    if (options->bCheckVoice)
        row += voiceExists ? "\tEXISTS" : "\t";
}

void DialogResource::ExportLineTexts(DCArray<String>& out, const DialogLineExportOptions* options) {
    int number = 10;
    const auto exportItem = [&](int itemID) {
        const Ptr<DialogItem> item = GetItem(itemID);
        if (!item)
            return;
        for (int exchangeID : item->mExchanges) {
            const Ptr<DialogExchange> exchange = GetExchange(exchangeID);
            if (!exchange)
                continue;
            for (const DialogExchange::ExchangeElem& elem : exchange->mElems) {
                if (elem.mType != DialogExchange::ExchangeElem::eLine)
                    continue;
                const Ptr<DialogLine> line = GetLine(elem.mID);
                if (!line)
                    continue;
                String row;
                line->BuildExportRow(row, number, 6, options);
                if (row.empty())
                    continue;
                out.AppendElement(row);
                number += 10;
            }
        }
    };
    for (int dialogID : mDialogs) {
        const Ptr<DialogDialog> dialog = GetDialog(dialogID);
        if (!dialog)
            continue;
        for (int branchID : dialog->mBranches) {
            const Ptr<DialogBranch> branch = GetBranch(branchID);
            if (!branch)
                continue;
            for (const DArray<int>* list : {&branch->mEnterItems, &branch->mItems, &branch->mExitItems}) {
                for (int itemID : *list)
                    exportItem(itemID);
            }
        }
    }
    for (int itemID : mSoloItems)
        exportItem(itemID);
}
