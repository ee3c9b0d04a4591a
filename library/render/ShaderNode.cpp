/*
 * Fills the window with one rectangle drawn through a program built from two shader files.
 * Creation loads the program, starts the per-frame update that adds up the time and keeps the file
 * names; draw then hands the centre, resolution and time to the uniforms. A return to the
 * foreground builds the program again from the kept names.
 */
#include "library/render/ShaderNode.h"

#include "engine/data/Log.h"
#include "engine/director/Director.h"
#include "engine/events/NotificationCenter.h"
#include "engine/gl/CustomDraw.h"
#include "engine/gl/GLProgram.h"

using namespace engine;

namespace tavishe {

ShaderNode* ShaderNode::shaderNodeWithVertex(const std::string& vertexFile, const std::string& fragmentFile)
{
    return createAutoreleased<ShaderNode>(&ShaderNode::initWithVertex, vertexFile, fragmentFile);
}

// Ends the subscription made in initWithVertex, so no foreground event is sent to a destroyed
// node.
ShaderNode::~ShaderNode() { NotificationCenter::getInstance()->removeAllObservers(this); }

bool ShaderNode::initWithVertex(const std::string& vertexFile, const std::string& fragmentFile)
{
    if (!Node::init()) return false;
    NotificationCenter::getInstance()->addObserver(this, sel(&ShaderNode::listenBackToForeground),
                                                   kEventComeToForeground);
    loadShaderVertex(vertexFile, fragmentFile);
    m_time = 0;
    const Size win = Director::getInstance()->getWinSize();
    m_resolution = win;
    scheduleUpdate();
    setContentSize(win);
    setAnchorPoint(Point(0.5f, 0.5f));
    m_vertexFile = vertexFile;
    m_fragmentFile = fragmentFile;
    return true;
}

void ShaderNode::loadShaderVertex(const std::string& vertexFile, const std::string& fragmentFile)
{
    auto program = adoptRef(new GLProgram());
    if (!program->initWithVertexShaderFilename(vertexFile, fragmentFile)) {
        devLog("ShaderNode: cannot build %s / %s", vertexFile.c_str(), fragmentFile.c_str());
        setShaderProgram(nullptr);
        return;
    }
    // Binding an attribute to a location takes effect only at the next link, so this must come
    // before link().
    program->addAttribute("aVertex", gl::kVertexAttrib_Position);
    if (!program->link()) {
        setShaderProgram(nullptr);
        return;
    }
    program->updateUniforms();
    // Uniform locations are settled by the link, so they are read again after each successful
    // build and not kept from the previous program.
    m_centerLocation = program->getUniformLocationForName("center");
    m_resolutionLocation = program->getUniformLocationForName("resolution");
    m_timeLocation = program->getUniformLocationForName("time");
    setShaderProgram(program.get());
}

// The time, centre and resolution stay as they are, so the effect goes on from where it was.
void ShaderNode::listenBackToForeground(Object*)
{
    setShaderProgram(nullptr);
    loadShaderVertex(m_vertexFile, m_fragmentFile);
}

void ShaderNode::update(float dt) { m_time += dt; }

void ShaderNode::setPosition(const Point& p)
{
    Node::setPosition(p);
    const float scale = Director::getInstance()->getContentScaleFactor();
    // At a content scale factor of 2, position (100, 50) gives centre (200, 100).
    m_center = Point(p.x * scale, p.y * scale);
}

void ShaderNode::draw()
{
    GLProgram* program = getShaderProgram();
    gl::CustomDraw d(program);
    if (!d.ready()) return;
    program->setUniformLocationWith2f(m_centerLocation, m_center.x, m_center.y);
    program->setUniformLocationWith2f(m_resolutionLocation, m_resolution.width, m_resolution.height);
    program->setUniformLocationWith1f(m_timeLocation, m_time);

    const Size win = Director::getInstance()->getWinSize();
    const float w = win.width, h = win.height;
    // The two triangles share the diagonal from (0, 0) to (w, h) but wind in opposite directions,
    // so back-face culling would drop one of them.
    const Point vertices[6] = {{0, 0}, {w, 0}, {w, h}, {0, 0}, {0, h}, {w, h}};
    d.attribute(gl::kVertexAttrib_Position, vertices);
    d.draw(GL_TRIANGLES, 6);
}

}  // namespace tavishe
