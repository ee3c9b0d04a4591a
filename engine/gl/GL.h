#pragma once
// The one place the engine pulls in OpenGL ES 2.0.
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
