#include "app/QuavrintSync.h"
#include "app/applicationClass.h"
#include "common/Log.h"

int main(int argc, char* argv[])
{
    Log::installPlainLines();
    int exitCode = 0;
    {
        applicationClass app(argc, argv);
        {
            QuavrintSync window;
            window.show();
            exitCode = app.exec();
        }
    }
    return exitCode;
}
