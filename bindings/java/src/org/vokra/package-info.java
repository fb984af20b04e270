/**
 * The Java binding of the vokra_engine playlist parser: {@link org.vokra.Parser}
 * parses, {@link org.vokra.Result} holds a copy of what one call produced.
 *
 * <p>Nullability: no method of this package returns null, and none accepts
 * null, except where its description says so ("null when ..."). The package
 * carries no nullability annotations (no annotation library is a
 * dependency), so Kotlin sees platform types: declare the nullable ones
 * ({@code Result.json()}, {@code Item.group()}, the CUE texts, the lookups
 * {@code attr}, {@code headerAttr}, {@code rem}) as {@code String?}.
 */
package org.vokra;
