package neko.standin;

import java.util.ArrayList;
import java.util.List;

/** Every call the stand-ins received, as "Class.method(arg,...)" lines, kept for the tests to read (never printed). */
public final class Calls {
    private static final List<String> lines = new ArrayList<>();

    private Calls() {}

    public static synchronized void record(String cls, String method, Object... args) {
        StringBuilder b = new StringBuilder(cls).append('.').append(method).append('(');
        for (int i = 0; i < args.length; ++i) {
            if (i > 0) b.append(',');
            b.append(args[i]);
        }
        lines.add(b.append(')').toString());
    }

    /** The lines so far, one per line, and a fresh log. */
    public static synchronized String take() {
        String all = String.join("\n", lines);
        lines.clear();
        return all;
    }
}
