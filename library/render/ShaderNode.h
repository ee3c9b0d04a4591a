#pragma once
// A window-filling node drawn by a program loaded from two shader files. The program gets
// "center" (the node's position in pixels), "resolution" (the window size) and "time"
// (seconds since creation); its vertex attribute is "aVertex".

#include <string>

#include "engine/gl/GL.h"
#include "engine/nodes/Node.h"

namespace tavishe {

class ShaderNode : public engine::Node {
public:
    static ShaderNode* shaderNodeWithVertex(const std::string& vertexFile, const std::string& fragmentFile);
    ShaderNode() = default;
    ~ShaderNode() override;
    // A shader file that cannot be read or built leaves the node drawing nothing.
    bool initWithVertex(const std::string& vertexFile, const std::string& fragmentFile);
    void loadShaderVertex(const std::string& vertexFile, const std::string& fragmentFile);
    // "event_come_to_foreground": the program again, from the kept file names.
    void listenBackToForeground(engine::Object* sender = nullptr);

    void update(float dt) override;
    void draw() override;
    using Node::setPosition;
    void setPosition(const engine::Point& p) override;

    const engine::Point& getCenter() const { return m_center; }
    const engine::Size& getResolution() const { return m_resolution; }
    float getTime() const { return m_time; }

private:
    engine::Point m_center;
    engine::Size m_resolution;
    float m_time = 0;
    GLint m_centerLocation = -1;
    GLint m_resolutionLocation = -1;
    GLint m_timeLocation = -1;
    std::string m_vertexFile;
    std::string m_fragmentFile;
};

}  // namespace tavishe
