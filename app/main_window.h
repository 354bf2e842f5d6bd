// The main window as its template lays it out, its units for the rest of the tool, and the five
// handlers of the window itself.
//
// Units of the template and their names here, top of the stack first:
//   按钮1      Button1()      button "安装到手机"
//   MsgBox1    MsgBox1()      transparent label (bottom, grey)
//   MsgBox     MsgBox()       transparent label (top, white)
//   时钟1      Clock1()       timer, 100 ms: OnLabelTimer
//   动画物体2  AnimObject2()  animation object (the package icon)
//   动画物体1  AnimObject1()  animation object (the tile), 80 per cent transparent
//   D          D()            animation box
//   时钟2      Clock2()       timer, 2000 ms: OnDevicePollTimer
//   菜单       MainMenu()     the menu bar; its items are known by their captions (app/texts.h)
#pragma once

#include "runtime/ui.h"

// Creates the window and its units, shows it, starts the two timers and runs OnWindowCreated
// and OnWindowResized; returns without waiting for the window to close.
void LoadMainWindow();

// The window and its units; valid from LoadMainWindow on, also once the window has gone.
Window* MainWindow();
Button* Button1();
TransLabel* MsgBox1();
TransLabel* MsgBox();
Timer* Clock1();
CartoonObject* AnimObject2();
CartoonObject* AnimObject1();
CartoonBox* D();
Timer* Clock2();
MenuBar* MainMenu();

void OnWindowCreated();
bool OnWindowMayClose();
void OnWindowResized();
void OnLabelTimer();
void OnWindowDestroying();
