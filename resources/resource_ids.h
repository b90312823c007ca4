/* Resource and command ids shared by mirvo.rc and the code. Plain #defines: windres reads it. */
#ifndef MIRVO_RESOURCE_IDS_H
#define MIRVO_RESOURCE_IDS_H

#define IDI_MIRVO 101
#define IDM_MAINMENU 102
#define IDA_MAINACCEL 103

/* Menu commands */
#define IDM_EXIT 40001
#define IDM_LOAD_PALETTE 40002
#define IDM_SAVE_PALETTE 40003
#define IDM_ABOUT 40004
#define IDM_QUICK_HELP 40005
#define IDM_FOLLOW_SLIDERS 40007
/* File > Presets, one id per preset in the order of the preset table */
#define IDM_PRESET_FIRST 40150
#define IDM_PRESET_LAST 40158
#define IDM_PERCEPTUAL_SPREAD 40160
#define IDM_COPY_RICH_TEXT 40200
#define IDM_LIVE_PREVIEW 40201
#define IDM_REDO 40202
/* Options > Output Format, one radio item per format in the engine's order, and merging */
#define IDM_FORMAT_FONT 40100
#define IDM_FORMAT_SPAN 40101
#define IDM_FORMAT_BBCODE 40102
#define IDM_FORMAT_MINIMESSAGE 40103
#define IDM_FORMAT_AMPERSAND 40104
#define IDM_FORMAT_ANSI 40105
#define IDM_FORMAT_ANSI256 40106
#define IDM_FORMAT_FIRST IDM_FORMAT_FONT
#define IDM_FORMAT_LAST IDM_FORMAT_ANSI256
#define IDM_MERGE_RUNS 40110
#define IDM_RECENT_FIRST 6809
#define IDM_RECENT_LAST 6816

/* Child controls of the main window */
#define IDC_SPREAD 1
#define IDC_TEXT 2
#define IDC_SWAP 3
#define IDC_UNDO 5
#define IDC_IGNORE_WHITESPACE 6
#define IDC_HUMAN_READABLE 7
#define IDC_MIRROR 8
#define IDC_COPY_TO_CLIPBOARD 9
#define IDC_SMOOTH 10
#define IDC_FILTER 11
#define IDC_RND 12
#define IDC_LO 13
#define IDC_HI 14
#define IDC_MAX 15
#define IDC_PREVIEW 16
#define IDC_COPYOVER 17
#define IDC_WINDOW_BAR 18
#define IDC_LEVEL_BAR 19
#define IDC_NEGATIVE 20
#define IDC_FALSE 21
#define IDC_SOLARIZE 22
#define IDC_PSEUDO 23
#define IDC_ANTIQUE 24
#define IDC_ROLL_BAR 25
/* Beside the 27: the hex field of the primary entry and the status line */
#define IDC_HEX_COLOUR 27
#define IDC_STATUS_LINE 28

/* The palette grid's keyboard child and the background swatch as screen readers see it */
#define IDC_PALETTE_GRID 40250
#define IDC_SWATCH 40251

/* Information dialogs */
#define IDC_ADDRESS 1000
#define IDC_UPDATES_LABEL 1002
#define IDC_VERSION 1004
#define IDC_LICENCE 1006

#endif
