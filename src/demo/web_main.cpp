#include "demo/demonstration.h"
#include "demo/web_page.h"

// A page has no command line: it runs the demonstration.
int main() { return narrowfont::RunPage(narrowfont::RunDemonstration); }
