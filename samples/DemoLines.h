#pragma once

// Every spoken line of the sample: its id, who says it, its text, and where it is kept. Lines of
// the classic system live in the game language database "english.langdb" (ids from 1); the
// Dialog 2.0 lines live in their dialogs' own databases (ids from 5101). Each has a voice,
// "demo_line_<id>.vox", and the character's lines a lip-sync animation "demo_line_<id>.anm".
#include <cstdint>

struct DemoLine {
    std::int32_t mID;
    const char* mpSpeaker; // the agent's name, which is the line's prefix
    const char* mpText;
    bool mbDialog2; // in the lamp's dialog database
};

inline constexpr DemoLine kDemoLines[] = {
    // The chair's classic dialog.
    {1, "Hero", "What a comfortable old chair.", false},
    {2, "Chair", "Creak. Sit down, stranger, and tell me a story.", false},
    {3, "Hero", "I came in from the hall.", false},
    {4, "Chair", "The hall? Nobody ever sits in the hall.", false},
    {5, "Hero", "Maybe another time.", false},
    {6, "Chair", "Creak. I will wait for you.", false},
    // What the character says about things, each played as a chore of one line.
    {7, "Hero", "A crate of old books. Nothing I need today.", false},
    {8, "Hero", "The television plays the same old film.", false},
    {9, "Hero", "A painting of a sunny hill.", false},
    {10, "Hero", "This lamp only talks in Dialog 2.0.", false},
    // The lamp's Dialog 2.0 conversation.
    {5101, "Hero", "Hello, lamp. Are you awake?", true},
    {5102, "Lamp", "Bzzz. I am always awake. I just sit here in the dark.", true},
    {5103, "Hero", "Shall I switch you on?", true},
    {5104, "Lamp", "Yes, please! Ah, light at last.", true},
    {5105, "Hero", "Sorry, I will let you rest.", true},
    {5106, "Lamp", "Mmm. Good night, then.", true},
    {5107, "Hero", "All day long, in the dark?", true},
    // The same remarks in the Dialog 2.0 game, each a chain of the remarks dialog.
    {5201, "Hero", "A crate of old books. Nothing I need today.", true},
    {5202, "Hero", "The television plays the same old film.", true},
    {5203, "Hero", "A painting of a sunny hill.", true},
    {5204, "Hero", "This chair only talks in the classic dialog system.", true},
};

// Seconds of a line's voice, from its syllables (DemoSound.cpp).
float DemoLineLength(const DemoLine& line);
