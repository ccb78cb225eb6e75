// The stage backdrop with its screen-wide effects laid over it in the same
// pass: "flash" is the white hit flash and "redBlink" the red blink of a hit
// on the hero, each the opacity a full-screen layer of that colour would
// have, so no second full-screen layer is drawn.
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_color;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
// Carried by the vertices, so that both backdrops share one draw state.
#define flash v_effect.x
#define redBlink v_effect.y
varying vec4 v_effect;
#define CLEAR_STAYS_CLEAR
#define KEEPS_OPACITY

void main() {
    vec4 c = texture2D(u_texture, v_texCoord) * v_color;
    // Premultiplied: white at the backdrop's alpha is (a, a, a), red (a, 0, 0).
    c.rgb = mix(c.rgb, vec3(c.a), flash);
    c.rgb = mix(c.rgb, vec3(c.a, 0.0, 0.0), redBlink);
    gl_FragColor = c;
}
