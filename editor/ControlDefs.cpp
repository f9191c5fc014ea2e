#include "editor/ControlDefs.h"

namespace Orv
{

namespace
{
    // Display labels of the choice boxes, exactly as the boxes split them.
    constexpr const char* kL1 = "OFF,ON";
    constexpr const char* kL2 = "SAW,RP1,RP2,SQR,PEK,OCT,DG1,DG2,WN";
    constexpr const char* kL3 = "SINE,SUB,SUB+";
    constexpr const char* kL4 = "PORT,GLIS";
    constexpr const char* kL5 = "Keyboard,Arpeggiator,Both";
    constexpr const char* kL6 = "Tempo x 8,Tempo x 7,Tempo x 6,Tempo x 5,Tempo x 4,Tempo x 3,Tempo x 2,Tempo x 1,Tempo / 2,Tempo / 3,Tempo / 4,Tempo / 5,Tempo / 6,Tempo / 7,Tempo / 8";
    constexpr const char* kL7 = "Manual,Host";
    constexpr const char* kL8 = "Sine,Saw,Ramp,Triangle,Square";
    constexpr const char* kL9 = "PWM Pitch,Saw/Sin Pitch,All Osc Pitch,Lo Pass Freq,Hi Pass Freq,HiLo Freq,Amp";
    constexpr const char* kL10 = " /16,/ 8,/ 4,/ 3, / 2, X 1,X 2,X 3,X 4,X 8";
    constexpr const char* kL11 = "Off,Up,Down,Up+Down,Down+Up,Up+Down:2,Down+Up:2";
    constexpr const char* kL12 = "1 Octave,2 Octaves,3 Octaves,4 Octaves";
    constexpr const char* kL13 = "4b,2b,1b,2/1,1/1,1/2,1/4,1/8,1/12,1/16";
    constexpr const char* kL14 = "LFO,Sample Hold";
    constexpr const char* kL15 = "Hold Off,Hold On";
    constexpr const char* kL16 = "Note Velocity,Fixed Velocity";
    constexpr const char* kL17 = "Direct,Envelope,Mod Wheel";
    constexpr const char* kL18 = "FREE,SYNC";
    constexpr const char* kL19 = "OFF,RATE";
    constexpr const char* kL20 = "Clock,Step";
    constexpr const char* kL21 = "+2,+1,0,-1,-2";
    constexpr const char* kL22 = "Hold:Direct,Touch:Direct,Hold: Rel,Touch: Rel";
    constexpr const char* kL23 = "Line A Pitch,Line B Pitch,Both Pitch,RM Pitch,OFF";
    constexpr const char* kL24 = "Mono,Poly";
    constexpr const char* kL25 = "A,B,A+B";
}

// Sections: top strip (0-4), Line A (5-64), Line B (65-125), shared section (126-180),
// patch area (181-189). Where two controls overlap, the later row lies above.
const ControlDef controlDefs[numControlDefs] = {
    { "list", 256, 10, 31, 21, 110, kL1 }, // 0 KeySplitOnOff
    { "keystrip", 286, 10, 309, 20, 43, nullptr }, // 1 KeySplit
    { "hslider", 172, 16, 88, 20, 33, nullptr }, // 2 Volume
    { "bendRange", 50, 18, 20, 10, 104, nullptr }, // 3 Line B Bend Range
    { "bendRange", 74, 18, 20, 10, 102, nullptr }, // 4 Line A Bend Range
    { "knob", 408, 51, 16, 32, 118, nullptr }, // 5 Line A LPF HPF Mix
    { "list", 193, 56, 31, 17, 114, kL2 }, // 6 Line A saw Osc Waveform
    { "list", 648, 56, 31, 17, 111, kL3 }, // 7 Line A SineSub
    { "list", 51, 57, 31, 17, 35, kL4 }, // 8 Line A Glide Type
    { "faderYellow", 89, 60, 32, 48, 160, nullptr }, // 9 Line A PWM Osc Rate
    { "faderYellow", 115, 60, 32, 48, 179, nullptr }, // 10 Line A PWM Osc PWM
    { "faderYellow", 141, 60, 32, 48, 15, nullptr }, // 11 Line A PWM Osc Width
    { "faderBlue", 229, 60, 28, 56, 142, nullptr }, // 12 Line A LPF Freq
    { "faderGreen", 255, 60, 23, 73, 9, nullptr }, // 13 Line A LPF Resonance
    { "faderYellow", 285, 60, 32, 48, 180, nullptr }, // 14 Line A LPF Attack
    { "faderYellow", 311, 60, 32, 48, 163, nullptr }, // 15 Line A LPF Decay
    { "faderYellow", 337, 60, 32, 48, 73, nullptr }, // 16 Line A LPF Sustain
    { "faderYellow", 363, 60, 32, 48, 20, nullptr }, // 17 Line A LPF Release
    { "faderBlue", 437, 60, 28, 56, 17, nullptr }, // 18 Line A HPF Freq
    { "faderGreen", 463, 60, 23, 73, 130, nullptr }, // 19 Line A HPF Resonance
    { "faderYellow", 493, 60, 32, 48, 78, nullptr }, // 20 Line A HPF Attack
    { "faderYellow", 519, 60, 32, 48, 129, nullptr }, // 21 Line A HPF Decay
    { "faderYellow", 545, 60, 32, 48, 53, nullptr }, // 22 Line A HPF Sustain
    { "faderYellow", 571, 60, 32, 48, 74, nullptr }, // 23 Line A HPF Release
    { "faderGreen", 678, 60, 23, 73, 66, nullptr }, // 24 Line A Filter to Amp Level
    { "faderYellow", 702, 60, 32, 48, 131, nullptr }, // 25 Line A Amp Attack
    { "faderYellow", 728, 60, 32, 48, 170, nullptr }, // 26 Line A Amp Decay
    { "faderYellow", 754, 60, 32, 48, 138, nullptr }, // 27 Line A Amp Sustain
    { "faderYellow", 780, 60, 32, 48, 182, nullptr }, // 28 Line A Amp Release
    { "faderRed", 651, 68, 30, 50, 32, nullptr }, // 29 Line A sine Osc Level
    { "faderWhite", 54, 70, 30, 50, 149, nullptr }, // 30 Line A Glide Amount
    { "faderRed", 169, 70, 30, 50, 152, nullptr }, // 31 Line A PWM Osc Level
    { "faderRed", 197, 70, 30, 50, 44, nullptr }, // 32 Line A Saw Osc Level
    { "faderWhite", 388, 70, 30, 50, 40, nullptr }, // 33 Line A LPF Env Mod
    { "faderWhite", 597, 70, 30, 50, 145, nullptr }, // 34 Line A HPF Env Mod
    { "faderWhite", 806, 70, 30, 50, 25, nullptr }, // 35 Line A Amp Level
    { "knob", 407, 79, 16, 32, 76, nullptr }, // 36 Line A LPF KeyTrack
    { "knob", 759, 129, 16, 32, 62, nullptr }, // 37 Line A LPF Velocity
    { "knob", 799, 129, 16, 32, 186, nullptr }, // 38 Line A HPF Velocity
    { "faderGreen", 280, 136, 23, 73, 68, nullptr }, // 39 Line A LFO Rate
    { "faderGreen", 382, 137, 23, 73, 119, nullptr }, // 40 Line A Vibrato Rate
    { "faderYellow", 414, 137, 32, 48, 70, nullptr }, // 41 Line A LFO Attack
    { "faderYellow", 440, 137, 32, 48, 181, nullptr }, // 42 Line A LFO Release
    { "faderBlue", 470, 137, 28, 56, 123, nullptr }, // 43 Line A SampleHold Lo Range
    { "faderBlue", 496, 137, 28, 56, 132, nullptr }, // 44 Line A SampleHold Hi Range
    { "list", 47, 142, 71, 19, 107, kL5 }, // 45 Line A Arp Keys Selector
    { "list", 119, 142, 71, 19, 47, kL6 }, // 46 Line A Clock Divide
    { "list", 208, 144, 71, 18, 85, kL7 }, // 47 Line A Host or Manual
    { "list", 308, 144, 71, 18, 50, kL8 }, // 48 Line A LFO Waveform
    { "list", 579, 144, 71, 18, 39, kL9 }, // 49 Line A LFO Mod Destination
    { "list", 665, 144, 71, 18, 92, kL10 }, // 50 Line A Echo Clock Mode
    { "faderWhite", 526, 147, 30, 50, 38, nullptr }, // 51 Line A LFO Mod Amount
    { "faderWhite", 552, 147, 30, 50, 93, nullptr }, // 52 Line A Vibrato Amount
    { "list", 47, 154, 71, 19, 101, kL11 }, // 53 Line A Arp Mode
    { "list", 119, 154, 71, 20, 48, kL12 }, // 54 LIne A Arp Oct Range
    { "knob", 799, 154, 16, 32, 61, nullptr }, // 55 Line A HPF Aftertouch
    { "list", 208, 155, 71, 19, 154, kL13 }, // 56 Line A LFO Clock Ratio
    { "knob", 759, 155, 16, 32, 18, nullptr }, // 57 Line A LPF Aftertouch
    { "list", 308, 156, 71, 18, 90, kL14 }, // 58 Line A LFO or Sample and Hold
    { "hslider", 657, 160, 88, 20, 31, nullptr }, // 59 Line A Echo Repeat
    { "list", 47, 166, 71, 19, 98, kL15 }, // 60 Line A Arp Hold
    { "list", 119, 166, 71, 20, 45, kL16 }, // 61 Line A Arp Velocity Mode
    { "list", 308, 168, 71, 18, 108, kL17 }, // 62 Line A LFO Mod Route
    { "list", 247, 170, 31, 17, 49, kL18 }, // 63 Line A LFO Sync
    { "hslider", 657, 175, 88, 20, 37, nullptr }, // 64 Line A Echo Mix
    { "knob", 408, 214, 16, 32, 55, nullptr }, // 65 Line B LPF HPF Mix
    { "list", 52, 220, 31, 17, 26, kL4 }, // 66 Line B Glide Type
    { "list", 193, 220, 31, 17, 100, kL2 }, // 67 Line B saw Osc Waveform
    { "list", 647, 221, 31, 17, 113, kL3 }, // 68 Line B SineSub
    { "faderYellow", 87, 224, 32, 48, 172, nullptr }, // 69 Line B PWM Osc Rate
    { "faderYellow", 113, 224, 32, 48, 177, nullptr }, // 70 Line B PWM Osc PWM
    { "faderYellow", 139, 224, 32, 48, 128, nullptr }, // 71 Line B PWM Osc Width
    { "faderBlue", 230, 224, 28, 56, 60, nullptr }, // 72 Line B LPF Freq
    { "faderGreen", 256, 224, 23, 73, 79, nullptr }, // 73 Line B LPF Resonance
    { "faderYellow", 286, 224, 32, 48, 171, nullptr }, // 74 Line B LPF Attack
    { "faderYellow", 312, 224, 32, 48, 12, nullptr }, // 75 Line B LPF Decay
    { "faderYellow", 338, 224, 32, 48, 116, nullptr }, // 76 Line B LPF Sustain
    { "faderYellow", 364, 224, 32, 48, 120, nullptr }, // 77 Line B LPF Release
    { "faderBlue", 438, 224, 28, 56, 176, nullptr }, // 78 Line B HPF Freq
    { "faderGreen", 464, 224, 23, 73, 158, nullptr }, // 79 Line B HPF Resonance
    { "faderYellow", 494, 224, 32, 48, 168, nullptr }, // 80 Line B HPF Attack
    { "faderYellow", 520, 224, 32, 48, 75, nullptr }, // 81 Line B HPF Decay
    { "faderYellow", 546, 224, 32, 48, 64, nullptr }, // 82 Line B HPF Sustain
    { "faderYellow", 572, 224, 32, 48, 58, nullptr }, // 83 Line B HPF Release
    { "faderBlue", 624, 224, 28, 56, 157, nullptr }, // 84 Line2GateDelay
    { "faderGreen", 676, 224, 23, 73, 124, nullptr }, // 85 Line B Filter to Amp Level
    { "faderYellow", 700, 224, 32, 48, 54, nullptr }, // 86 Line B Amp Attack
    { "faderYellow", 726, 224, 32, 48, 161, nullptr }, // 87 Line B Amp Decay
    { "faderYellow", 752, 224, 32, 48, 169, nullptr }, // 88 Line B Amp Sustain
    { "faderYellow", 778, 224, 32, 48, 133, nullptr }, // 89 Line B Amp Release
    { "faderRed", 649, 232, 30, 50, 46, nullptr }, // 90 Line B Sine Osc Level
    { "faderWhite", 55, 233, 30, 50, 41, nullptr }, // 91 Line B Glide Amount
    { "faderRed", 167, 234, 30, 50, 82, nullptr }, // 92 Line B PWM Osc Level
    { "faderRed", 197, 234, 30, 50, 155, nullptr }, // 93 Line B Saw Osc Level
    { "faderWhite", 389, 234, 30, 50, 86, nullptr }, // 94 Line B LPF Env Mod
    { "faderWhite", 598, 234, 30, 50, 109, nullptr }, // 95 Line B HPF Env Mod
    { "faderWhite", 804, 234, 30, 50, 89, nullptr }, // 96 Line B Amp Level
    { "knob", 409, 248, 16, 32, 69, nullptr }, // 97 Line B LPF KeyTrack
    { "knob", 759, 294, 16, 32, 21, nullptr }, // 98 Line B LPF Velocity
    { "knob", 798, 294, 16, 32, 159, nullptr }, // 99 Line B HPF Velocity
    { "faderGreen", 280, 301, 23, 73, 8, nullptr }, // 100 Line B LFO Rate
    { "faderGreen", 382, 302, 23, 73, 174, nullptr }, // 101 Line B Vibrato Rate
    { "faderYellow", 414, 302, 32, 48, 139, nullptr }, // 102 Line B LFO Attack
    { "faderYellow", 440, 302, 32, 48, 125, nullptr }, // 103 Line B LFO Release
    { "faderBlue", 470, 302, 28, 56, 57, nullptr }, // 104 Line B SampleHold Lo Range
    { "faderBlue", 496, 302, 28, 56, 162, nullptr }, // 105 Line B SampleHold Hi Range
    { "list", 120, 307, 71, 17, 30, kL6 }, // 106 Line B Arp Clock Divide
    { "list", 48, 308, 71, 18, 95, kL5 }, // 107 Line B Arp Keys Selector
    { "list", 208, 309, 71, 18, 148, kL7 }, // 108 Line B Host or Manual
    { "list", 308, 309, 71, 18, 153, kL8 }, // 109 Line B LFO Waveform
    { "list", 577, 310, 71, 16, 96, kL9 }, // 110 Line B LFO Mod Destination
    { "list", 665, 310, 71, 15, 29, kL10 }, // 111 Line B Echo Clock Mode
    { "faderWhite", 526, 312, 30, 50, 144, nullptr }, // 112 Line B LFO Mod Amount
    { "faderWhite", 552, 312, 30, 50, 83, nullptr }, // 113 Line B Vibrato Amount
    { "list", 48, 319, 71, 18, 106, kL11 }, // 114 Line B Arp Mode
    { "list", 120, 319, 71, 18, 99, kL12 }, // 115 Line B Arp Oct Range
    { "knob", 759, 320, 16, 32, 65, nullptr }, // 116 Line B LPF Aftertouch
    { "knob", 798, 320, 16, 32, 71, nullptr }, // 117 Line B HPF Aftertouch
    { "list", 208, 321, 71, 18, 88, kL13 }, // 118 Line B LFO Clock Ratio
    { "list", 308, 321, 71, 17, 36, kL14 }, // 119 Line B LFO or Sample and Hold
    { "hslider", 657, 324, 88, 20, 112, nullptr }, // 120 Line B Echo Repeat
    { "list", 120, 331, 71, 18, 91, kL16 }, // 121 Line B Arp Velocity Mode
    { "list", 48, 332, 71, 19, 156, kL15 }, // 122 Line B Arp Hold
    { "list", 308, 333, 71, 18, 150, kL17 }, // 123 Line B LFO Mod Route
    { "list", 247, 335, 31, 17, 27, kL18 }, // 124 Line B LFO Sync
    { "hslider", 657, 339, 88, 20, 103, nullptr }, // 125 Line B Echo Mix
    { "knob", 719, 373, 16, 32, 175, nullptr }, // 126 Line A Mixer Pan
    { "knob", 745, 373, 16, 32, 187, nullptr }, // 127 Line B Mixer Pan
    { "knob", 783, 373, 16, 32, 164, nullptr }, // 128 Ring Mod Mixer Pan
    { "knob", 810, 373, 16, 32, 72, nullptr }, // 129 Bit Crush Mixer Pan
    { "knob", 671, 376, 16, 32, 167, nullptr }, // 130 ChorusRate
    { "knob", 445, 382, 16, 32, 59, nullptr }, // 131 Ring Mod Input Line A B Mix
    { "list", 673, 382, 31, 21, 105, kL19 }, // 132 ChorusOnOff
    { "faderYellow", 48, 384, 32, 48, 63, nullptr }, // 133 Line A Note Tune
    { "faderYellow", 80, 384, 32, 48, 178, nullptr }, // 134 Line B Fine Tune
    { "hiLo", 82, 384, 21, 12, 80, nullptr }, // 135 Line B Pitch Hi Lo Range
    { "faderBlue", 476, 385, 28, 56, 141, nullptr }, // 136 Ring Mod Volume Envelope Mod
    { "faderGreen", 506, 385, 23, 73, 16, nullptr }, // 137 Ring Mod Pitch
    { "faderYellow", 534, 385, 32, 48, 136, nullptr }, // 138 Ring Mod Attack
    { "faderYellow", 561, 385, 32, 48, 11, nullptr }, // 139 Ring Mod Decay
    { "faderBlue", 590, 385, 28, 56, 173, nullptr }, // 140 Ring Mod Pitch Envelope Mod
    { "faderGreen", 621, 385, 23, 73, 115, nullptr }, // 141 Ring Mod Velocity
    { "gate", 228, 396, 24, 28, 184, nullptr }, // 142 Line A Arp Gate Step 1
    { "gate", 252, 396, 24, 28, 52, nullptr }, // 143 Line A Arp Gate Step 2
    { "gate", 276, 396, 24, 28, 22, nullptr }, // 144 Line A Arp Gate Step 3
    { "gate", 300, 396, 24, 28, 183, nullptr }, // 145 Line A Arp Gate Step 4
    { "gate", 324, 396, 24, 28, 117, nullptr }, // 146 Line A Arp Gate Step 5
    { "gate", 348, 396, 24, 28, 77, nullptr }, // 147 Line A Arp Gate Step 6
    { "gate", 372, 396, 24, 28, 13, nullptr }, // 148 Line A Arp Gate Step 7
    { "gate", 396, 396, 24, 28, 56, nullptr }, // 149 Line A Arp Gate Step 8
    { "list", 155, 402, 71, 18, 151, kL20 }, // 150 Line A Arp Gate
    { "knob", 671, 408, 16, 32, 121, nullptr }, // 151 ChorusDepth
    { "faderGreen", 751, 413, 23, 73, 122, nullptr }, // 152 Line B Mxer Volume
    { "faderBlue", 788, 413, 28, 56, 10, nullptr }, // 153 Ring Mod Mixer Volume
    { "faderYellow", 815, 414, 32, 48, 166, nullptr }, // 154 Bit Crush Mixer Volume
    { "gate", 228, 420, 24, 28, 67, nullptr }, // 155 Line B Arp Gate Step 1
    { "gate", 252, 420, 24, 28, 165, nullptr }, // 156 Line B Arp Gate Step 2
    { "gate", 276, 420, 24, 28, 185, nullptr }, // 157 Line B Arp Gate Step 3
    { "gate", 300, 420, 24, 28, 126, nullptr }, // 158 Line B Arp Gate Step 4
    { "gate", 324, 420, 24, 28, 127, nullptr }, // 159 Line B Arp Gate Step 5
    { "gate", 348, 420, 24, 28, 14, nullptr }, // 160 Line B Arp Gate Step 6
    { "gate", 372, 420, 24, 28, 143, nullptr }, // 161 Line B Arp Gate Step 7
    { "gate", 396, 420, 24, 28, 137, nullptr }, // 162 Line B Arp Gate Step 8
    { "faderRed", 724, 423, 30, 50, 146, nullptr }, // 163 Line A Mixer Volume
    { "list", 153, 426, 71, 17, 94, kL20 }, // 164 Line B Arp Gate
    { "tuneDisplay", 37, 437, 44, 21, -1, nullptr }, // 165
    { "tuneDisplay", 71, 437, 44, 21, -1, nullptr }, // 166
    { "ribbon", 183, 448, 259, 24, -1, nullptr }, // 167
    { "inTune", 71, 452, 16, 20, -1, nullptr }, // 168
    { "list", 44, 454, 31, 21, 84, kL21 }, // 169 Line A Octave
    { "list", 77, 454, 33, 20, 147, kL21 }, // 170 Line B Octave
    { "knob", 542, 455, 16, 32, 19, nullptr }, // 171 Bit Crush Tone
    { "knob", 583, 455, 16, 32, 51, nullptr }, // 172 Reverb Size
    { "knob", 614, 455, 16, 32, 134, nullptr }, // 173 Reverb Width
    { "knob", 643, 455, 16, 32, 135, nullptr }, // 174 Reverb Damp
    { "knob", 674, 455, 16, 32, 140, nullptr }, // 175 Reverb Mix
    { "list", 108, 456, 71, 18, -1, kL22 }, // 176 Ribbon Mode, via the shared table
    { "list", 442, 456, 71, 18, 81, kL23 }, // 177 Ribbon Destination
    { "list", 715, 466, 43, 21, 23, kL24 }, // 178 Line A Mono Mode
    { "list", 741, 466, 43, 21, 24, kL24 }, // 179 Line B Mono Mode
    { "list", 523, 473, 31, 21, 87, kL25 }, // 180 Bit Crush Input
    { "patchName", 71, 474, 130, 19, -1, nullptr }, // 181
    { "prevPatch", 45, 478, 26, 12, -1, nullptr }, // 182
    { "nextPatch", 201, 478, 26, 12, -1, nullptr }, // 183
    { "editPatch", 229, 478, 48, 12, -1, nullptr }, // 184
    { "copyPatch", 281, 478, 25, 12, -1, nullptr }, // 185
    { "loadBank", 308, 478, 48, 12, -1, nullptr }, // 186
    { "loadPatch", 359, 478, 48, 12, -1, nullptr }, // 187
    { "savePatch", 410, 478, 48, 12, -1, nullptr }, // 188
    { "saveBank", 461, 478, 48, 12, -1, nullptr }, // 189
};

} // namespace Orv
