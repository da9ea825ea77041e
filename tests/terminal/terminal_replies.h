// What terminals send besides keys: reports, mouse events and control
// strings of every family, none of them a key.
#pragma once

#include <string>
#include <vector>

namespace host::terminal {

inline std::vector<std::string> TerminalReplies() {
  return {
    "\x1b[M !!",                         // X10 mouse report
    "\x1b[M\x20\xff\x7f",                // its coordinates past 95
    "\x1b[<0;10;5M",                     // SGR mouse, press and release
    "\x1b[<0;10;5m",
    "\x1b[32;10;5M",                     // urxvt mouse
    "\x1b[12;40R",                       // cursor position report
    "\x1b[?12;40;1R",                    // DECXCPR
    "\x1b[?64;1;2;6;22c",                // DA1
    "\x1b[>41;354;0c",                   // DA2
    "\x1b[0n",                           // DSR: ready
    "\x1b[?997;1n",                      // colour scheme report
    "\x1b[?2026;2$y",                    // DECRPM
    "\x1b[4;1$y",                        // DECRPM, ANSI mode
    "\x1b[8;25;80t",                     // window size report
    "\x1b[?1u",                          // keyboard protocol flags
    "\x1b[I",                            // focus in and out
    "\x1b[O",
    "\x1b[1 q",                          // a sequence with an intermediate byte
    "\x1b[" + std::string(5000, '1') + "m",  // longer than any key
    "\x1bP!|7E565445\x1b\\",             // DA3
    "\x1bP>|xterm(388)\x1b\\",           // XTVERSION
    "\x1bP1$r0;1m\x1b\\",                // DECRQSS
    "\x1bP1+r636f6c6f7273=323536\x1b\\", // XTGETTCAP
    "\x1b]11;rgb:0000/0000/0000\x1b\\",  // OSC, ended by ST
    "\x1b]10;rgb:ffff/ffff/ffff\x07",     // and by BEL
    "\x1b]52;c;" + std::string(6000, 'Q') + "\x07",  // a clipboard longer than any sequence
    "\x1b]lzenobra \xc3\xa9\x1b\\",       // title report, UTF-8
    "\x1b_Gi=31;OK\x1b\\",               // APC
    "\x1b^message\x1b\\",                // PM
    "\x1bXstring\x1b\\",                 // SOS
};
}

}  // namespace host::terminal
