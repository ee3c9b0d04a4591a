// The blur sprite's fragment program: the mean of the four texels that lie "blurSize" away
// on the diagonals, less "substract", tinted by the vertex colour.
precision mediump float;
varying lowp vec4 v_color;
varying mediump vec2 v_uv;
uniform sampler2D u_tex0;
uniform vec2 blurSize;
uniform vec4 substract;

void main() {
    vec4 sum = texture2D(u_tex0, v_uv + vec2(-blurSize.x, -blurSize.y))
             + texture2D(u_tex0, v_uv + vec2(blurSize.x, -blurSize.y))
             + texture2D(u_tex0, v_uv + vec2(-blurSize.x, blurSize.y))
             + texture2D(u_tex0, v_uv + vec2(blurSize.x, blurSize.y));
    gl_FragColor = (sum * 0.25 - substract) * v_color;
}
