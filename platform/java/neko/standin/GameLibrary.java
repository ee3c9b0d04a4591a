package neko.standin;

/** Loads the game library as the phone's activity does: the VM then calls its JNI_OnLoad and finds its exports by name. */
public final class GameLibrary {
    private GameLibrary() {}

    /** "" once loaded, else why not. */
    public static String load(String path) {
        try {
            System.load(path);
            return "";
        } catch (UnsatisfiedLinkError e) {
            return String.valueOf(e.getMessage());
        }
    }
}
