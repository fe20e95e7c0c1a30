// The application's hint delay: how long the pointer must rest on a control
// before its hint shows. The skin buttons set it to 0 while the pointer is
// on one of them, so their colour names show at once, and to 800 ms when it
// leaves.
#ifndef UNDELEX_CONSOLE_SUPPORT_HINTDELAY_H_
#define UNDELEX_CONSOLE_SUPPORT_HINTDELAY_H_

// Makes the application's style answer the hint delay set here. Needs a
// QApplication; installs itself once, later calls do nothing.
void InstallHintDelay();

// Sets the delay of every hint of the application, in milliseconds.
void SetHintDelay(int milliseconds);
// The delay hints wait now: the one set last, or the style's own before
// any was set.
int HintDelay();

#endif  // UNDELEX_CONSOLE_SUPPORT_HINTDELAY_H_
