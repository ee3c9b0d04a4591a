/*
 * Makes one static Java call without arguments, looked up anew each time.
 */
#include "core/platform/Market.h"

#include "platform/JavaSide.h"

void Market::showMarket()
{
    platform::JavaSide* java = platform::javaSide();
    platform::JavaMethod m;
    if (java->getStaticMethod(m, "helper/JniHelper", "showMarket", "()V")) java->call(m);
}
