#pragma once

// Creates the program's seven windows, hidden, in their fixed order: Form1, Form2, Form4,
// Form3, Form5, Form6, Logo. Each one's OnCreate runs before the next is made.
void CreateWindows();
