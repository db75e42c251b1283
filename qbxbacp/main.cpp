// qbxbacp: the link agent. A console program without console output; it
// takes no arguments and runs until the virtual modem driver stops it.

#include "link_agent.h"

int main() {
    lumitra::qbxbacp::LinkAgent agent;
    return agent.run();
}
