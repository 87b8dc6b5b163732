/*
 * Passes process start-up straight to RunApplication, whose result becomes the exit code.
 */
#include "app/RunSequence.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previousInstance*/, LPSTR /*commandLine*/, int showCommand)
{
    return RunApplication(instance, showCommand);
}
