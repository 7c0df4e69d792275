// qoxior: the raw-read helper program (see qoxior/RawReadHelper.h).
#include "qoxior/RawReadHelper.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    return lumivex::qoxior::rawReadHelperMain(std::vector<std::string>(argv, argv + argc));
}
