#include "demo/demonstration.h"
#include "platform/web/web_page.h"

// A page has no command line: it runs the demonstration.
int main() { return narrowfont::RunPage(narrowfont::RunDemonstration); }
